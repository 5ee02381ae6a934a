#!/usr/bin/env python3
"""Generates the API 1.x message classes (kelvo::api::v1) from the published
1.1 schema.

    tools/codegen/generate_v1.py [--schemas DIR] [--out DIR] [--dump]

The schema (api-1.1/) is read, mapped to classes by the rules of
xsd_model.py, the deviations of v1_deviations.py are applied, and the classes
are written as one header and one source per group (driver.py). Version 1.0
of the schema is a subset of 1.1 for these messages: it lacks the request
version "1.1" and the answers' originalRequestVersion.
"""
from __future__ import annotations

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import v1_deviations  # noqa: E402
from driver import Generation, main  # noqa: E402
from emit_cpp import Target  # noqa: E402
from xsd_model import SERVICE_HOST  # noqa: E402

DATA = SERVICE_HOST + "/OSA/1.0/data"
API = SERVICE_HOST + "/OSA/1.0/api"

# Every type of /OSA/1.0/api is a message class, including the taxpayer and
# invoice data queries that no operation uses. Of the invoice document
# namespace /OSA/1.0/data only the invoice reference the invoice data answer
# carries is taken (with the enumerations the messages use).
GROUPS = {DATA: "Data", API: "Api"}

GENERATION = Generation(
    target=Target("API 1.x", "v1", "tools/codegen/generate_v1.py", "tools/codegen/v1_deviations.py",
                  tuple(GROUPS.values())),
    schema_files=["api-1.1/invoiceData.xsd", "api-1.1/invoiceApi.xsd"],
    groups=GROUPS,
    deviations=v1_deviations.DEVIATIONS,
    only={DATA: {"InvoiceReferenceType"}},
)

if __name__ == "__main__":
    sys.exit(main(GENERATION))
