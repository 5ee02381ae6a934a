#!/usr/bin/env python3
"""Generates the API 3.0 message classes (kelvo::api::v3) from the published
schemas.

    tools/codegen/generate_v3.py [--schemas DIR] [--out DIR] [--dump]

The schemas (common-1.0/ and api-3.0/) are read, mapped to classes by the
rules of xsd_model.py, the deviations of v3_deviations.py are applied, and
the classes are written as one header and one source per group (driver.py).
"""
from __future__ import annotations

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import v3_deviations  # noqa: E402
from driver import Generation, main  # noqa: E402
from emit_cpp import Target  # noqa: E402
from xsd_model import SERVICE_HOST  # noqa: E402

COMMON = SERVICE_HOST + "/NTCA/1.0/common"
BASE = SERVICE_HOST + "/OSA/3.0/base"
DATA = SERVICE_HOST + "/OSA/3.0/data"
API = SERVICE_HOST + "/OSA/3.0/api"
METRICS = SERVICE_HOST + "/OSA/3.0/metrics"

# Which schema types make up the message classes, and the output group (file
# name under src/api/v3) of each namespace: the envelope and operation
# messages, the service metrics answers no operation reads, and the base types
# they use. The invoice document types of /OSA/3.0/data and the addresses of
# the documents are not message classes; CustomerTaxNumberType is, because
# TaxNumberType admits it.
GROUPS = {COMMON: "Common", BASE: "Base", DATA: "Data", API: "Api", METRICS: "Metrics"}

GENERATION = Generation(
    target=Target("API 3.0", "v3", "tools/codegen/generate_v3.py", "tools/codegen/v3_deviations.py",
                  tuple(GROUPS.values())),
    schema_files=["common-1.0/common.xsd", "api-3.0/invoiceBase.xsd", "api-3.0/invoiceData.xsd",
                  "api-3.0/invoiceApi.xsd", "api-3.0/serviceMetrics.xsd"],
    groups=GROUPS,
    deviations=v3_deviations.DEVIATIONS,
    only={
        BASE: {"DetailedAddressType", "TaxNumberType"},
        DATA: {"CustomerTaxNumberType"},
    },
)

if __name__ == "__main__":
    sys.exit(main(GENERATION))
