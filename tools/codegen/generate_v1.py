#!/usr/bin/env python3
"""Generates the API 1.x message classes (kelvo::api::v1) from the published
1.1 schema.

    tools/codegen/generate_v1.py [--schemas DIR] [--out DIR] [--dump]

--schemas  the folder holding api-1.1/ (default: ../shared/schemas relative to
           the repository root)
--out      where the C++ sources go (default: src/api/v1 in the repository)
--dump     print the class model instead of writing sources

The same reader, rules and emitter as the API 3.0 classes, with the 1.1
schema and the deviations of v1_deviations.py. Version 1.0 of the schema is a
subset of 1.1 for these messages: it lacks the request version "1.1" and the
answers' originalRequestVersion.
"""
from __future__ import annotations

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import v1_deviations  # noqa: E402
from generation import Generation, main  # noqa: E402
from xsd_model import SERVICE_HOST  # noqa: E402

DATA = SERVICE_HOST + "/OSA/1.0/data"
API = SERVICE_HOST + "/OSA/1.0/api"

# Every type of /OSA/1.0/api is a message class, including the taxpayer and
# invoice data queries that no operation uses. Of the invoice document
# namespace /OSA/1.0/data the invoice reference the invoice data answer
# carries and the enumerations the messages use stay with the messages in
# Data; the invoice document (with its annulment alternative) is under
# documents/.
GENERATION = Generation(
    label="API 1.x",
    script="tools/codegen/generate_v1.py",
    deviations_file="tools/codegen/v1_deviations.py",
    cpp_namespace="kelvo::api::v1",
    folder="api/v1",
    schema_files=["api-1.1/invoiceData.xsd", "api-1.1/invoiceApi.xsd"],
    groups={API: "Api", DATA: "documents/Data"},
    used_by_messages={DATA: "Data"},
    deviations=v1_deviations.DEVIATIONS,
)

if __name__ == "__main__":
    sys.exit(main(GENERATION, __doc__.split("\n\n")[0]))
