"""Where the API 1.x message classes differ from the published 1.1 schema.

The schema is mapped to classes by the general rules of xsd_model.py. The
message classes the legacy communicator uses differ from that mapping in the
points below; each entry says what differs. Everything not listed here
follows the schema.

Not a deviation, though the legacy communicator relies on it: the software
block's softwareOperation is optional in the 1.x schema, so by rule 4 it has
the presence flag softwareOperationSpecified and is written only when the
flag is set.
"""
from __future__ import annotations

from deviations import ConstructorDefault, DeclaredDefault, TimestampWithTextTwin
from legacy_document_deviations import address_defaults, choice_identifiers, false_by_default


MESSAGE_DEVIATIONS = [
    TimestampWithTextTwin(
        "BasicHeaderType", "timestamp", "timestamp", value_member="_timestamp",
        text_form="LocalHeaderTimestamp",
        why="The schema's header timestamp is one date-time element. In API 1.x the text is the "
            "member named timestamp, always written, in the form yyyy-MM-ddTHH:mm:ss.fffZ of the "
            "UTC instant; the date-time behind it is _timestamp, never written. Setting the text "
            "keeps its instant, and a text without zone designator as a time of unspecified kind, "
            "which is written back as local time converted to UTC."),
    ConstructorDefault(
        "BasicHeaderType", "requestVersion", "1.1",
        why="The header's constructor sets requestVersion to 1.1 (the schema's default; the "
            "enumeration's first member is 1.0). Constructors that set booleans to false are not "
            "listed: false is the unset value."),
    ConstructorDefault(
        "BasicHeaderType", "headerVersion", "1.0",
        why="The header's constructor sets headerVersion to 1.0, its only value."),
    DeclaredDefault(
        "BasicHeaderType", "headerVersion", "1.0",
        why="headerVersion is optional with the default 1.0, its only value: it is written only "
            "when it differs from that default, so never, instead of carrying a presence flag."),
    DeclaredDefault(
        "QueryInvoiceStatusRequest", "returnOriginalRequest", "false",
        why="Optional with the default false: written only when true, instead of carrying a "
            "presence flag."),
    DeclaredDefault(
        "InvoiceQueryType", "requestAllModification", "false",
        why="Optional with the default false: written only when true, instead of carrying a "
            "presence flag."),
]

# The invoice document (/OSA/1.0/data): what the schema alone does not fix.
# The annulment is an alternative of Invoice.Item and needs no entry; the
# TimestampType of annulmentTimestamp keeps its three fraction digits by rule
# 10 of xsd_model.py.
DOCUMENT_DEVIATIONS = (
    address_defaults("API 1.x")
    + false_by_default("LineType", ["advanceIndicator", "intermediatedService", "depositIndicator",
                                     "obligatedForProductFee", "netaDeclaration"])
    + false_by_default("InvoiceDataType", ["selfBillingIndicator", "cashAccountingIndicator"])
    + false_by_default("SupplierInfoType", ["individualExemption"])
    + choice_identifiers()
)

DEVIATIONS = MESSAGE_DEVIATIONS + DOCUMENT_DEVIATIONS
