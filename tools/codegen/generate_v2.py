#!/usr/bin/env python3
"""Generates the API 2.0 message classes (kelvo::api::v2) from the published
schemas.

    tools/codegen/generate_v2.py [--schemas DIR] [--out DIR] [--dump]

--schemas  the folder holding api-2.0/ (default: ../shared/schemas relative to
           the repository root)
--out      where the C++ sources go (default: src/api/v2 in the repository)
--dump     print the class model instead of writing sources

The same reader, rules and emitter as the API 3.0 classes, with the API 2.0
schemas and the deviations of v2_deviations.py.
"""
from __future__ import annotations

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import v2_deviations  # noqa: E402
from generation import Generation, main  # noqa: E402
from xsd_model import SERVICE_HOST  # noqa: E402

DATA = SERVICE_HOST + "/OSA/2.0/data"
API = SERVICE_HOST + "/OSA/2.0/api"
ANNUL = SERVICE_HOST + "/OSA/2.0/annul"
METRICS = SERVICE_HOST + "/OSA/2.0/metrics"

# API 2.0 has no common and no base namespace: the envelope lives in the api
# namespace, and the types the answers borrow from the invoice document (tax
# number, address and three enumerations) stay with the messages in Data; the
# rest of the data namespace, the annulment and the service metrics are the
# documents, under documents/.
GENERATION = Generation(
    label="API 2.0",
    script="tools/codegen/generate_v2.py",
    deviations_file="tools/codegen/v2_deviations.py",
    cpp_namespace="kelvo::api::v2",
    folder="api/v2",
    schema_files=["api-2.0/invoiceData.xsd", "api-2.0/invoiceApi.xsd", "api-2.0/invoiceAnnulment.xsd",
                  "api-2.0/serviceMetrics.xsd"],
    groups={API: "Api", DATA: "documents/Data", ANNUL: "documents/Annul", METRICS: "documents/Metrics"},
    used_by_messages={DATA: "Data"},
    deviations=v2_deviations.DEVIATIONS,
)

if __name__ == "__main__":
    sys.exit(main(GENERATION, __doc__.split("\n\n")[0]))
