#!/usr/bin/env python3
"""Generates the API 3.0 message classes (kelvo::api::v3) from the published
schemas.

    tools/codegen/generate_v3.py [--schemas DIR] [--out DIR] [--dump]

--schemas  the folder holding common-1.0/ and api-3.0/ (default: ../shared/schemas
           relative to the repository root)
--out      where the C++ sources go (default: src/api/v3 in the repository; the
           documents in its documents/ folder)
--dump     print the class model instead of writing sources

The schemas are read, mapped to classes by the rules of xsd_model.py, the
deviations of v3_deviations.py are applied, and the classes are written as one
header and one source per group. Re-running it over the same schemas gives the
same files.
"""
from __future__ import annotations

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import v3_deviations  # noqa: E402
from generation import Generation, main  # noqa: E402
from xsd_model import SERVICE_HOST  # noqa: E402

COMMON = SERVICE_HOST + "/NTCA/1.0/common"
BASE = SERVICE_HOST + "/OSA/3.0/base"
DATA = SERVICE_HOST + "/OSA/3.0/data"
API = SERVICE_HOST + "/OSA/3.0/api"
ANNUL = SERVICE_HOST + "/OSA/3.0/annul"
METRICS = SERVICE_HOST + "/OSA/3.0/metrics"

# The output group (file name under src/api/v3) of each namespace: the
# envelope and operation messages, the base types the messages and the
# documents share, and under documents/ the invoice data, annulment and
# service metrics documents. TaxNumberType admits the document class
# CustomerTaxNumberType, so the base tables name it; nothing else of the
# messages reaches into the documents.
GENERATION = Generation(
    label="API 3.0",
    script="tools/codegen/generate_v3.py",
    deviations_file="tools/codegen/v3_deviations.py",
    cpp_namespace="kelvo::api::v3",
    folder="api/v3",
    schema_files=["common-1.0/common.xsd", "api-3.0/invoiceBase.xsd", "api-3.0/invoiceData.xsd",
                  "api-3.0/invoiceApi.xsd", "api-3.0/invoiceAnnulment.xsd", "api-3.0/serviceMetrics.xsd"],
    groups={COMMON: "Common", BASE: "Base", API: "Api", DATA: "documents/Data",
            ANNUL: "documents/Annul", METRICS: "documents/Metrics"},
    deviations=v3_deviations.DEVIATIONS,
)

if __name__ == "__main__":
    sys.exit(main(GENERATION, __doc__.split("\n\n")[0]))
