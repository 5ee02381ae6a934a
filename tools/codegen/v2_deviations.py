"""Where the API 2.0 message classes differ from the published schemas.

The schemas are mapped to classes by the general rules of xsd_model.py; the
entries below (kinds in deviations.py) are the only points where the API 2.0
message classes differ from that mapping. What the schemas give by themselves
needs no entry: the plain-text digests of the user block, the enumerations
RequestVersionType and HeaderVersionType of the header with the presence flag
headerVersionSpecified (an optional enumeration, rule 4), the software block
on BasicRequestType and BasicResponseType, and the members API 2.0 lacks
beside API 3.0.
"""
from __future__ import annotations

from deviations import AlternativeOrder, DeclaredDefault, ExplicitPositions, TimestampWithTextTwin
from legacy_document_deviations import address_defaults, choice_identifiers, false_by_default


MESSAGE_DEVIATIONS = [
    TimestampWithTextTwin(
        "BasicHeaderType", "timestamp", "timestampString",
        why="As in API 3.0: the class holds the instant as date-time member timestamp "
            "(never written) and writes the element timestamp from the always-written text "
            "twin timestampString, in the form yyyy-MM-ddTHH:mm:ss.fffZ."),
    ExplicitPositions(
        "BasicHeaderType",
        {"requestId": 0, "timestampString": 1, "requestVersion": 2, "headerVersion": 3},
        why="As in API 3.0: the header elements carry explicit positions, the schema's "
            "sequence order made explicit."),
    DeclaredDefault(
        "QueryTransactionStatusRequestType", "returnOriginalRequest", "false",
        why="The schema declares the optional element with default false. The class holds "
            "a plain boolean without presence flag and writes the element only when it is "
            "true."),
    AlternativeOrder(
        "InvoiceReferenceDataType", "Item", ["modificationIndex", "modificationTimestamp"],
        why="As in API 3.0: the alternatives are listed by element name; the value still "
            "selects the element."),
]

# The invoice, annulment and metrics documents (/OSA/2.0/data, annul,
# metrics): what the schemas alone do not fix. The address defaults also
# serve the messages, which share DetailedAddressType.
DOCUMENT_DEVIATIONS = (
    address_defaults("API 2.0")
    + false_by_default("LineType", ["advanceIndicator", "intermediatedService", "depositIndicator",
                                     "obligatedForProductFee", "netaDeclaration"])
    + false_by_default("SupplierInfoType", ["individualExemption"])
    + false_by_default("InvoiceDetailType", ["periodicalSettlement", "smallBusinessIndicator",
                                              "selfBillingIndicator", "cashAccountingIndicator"])
    + choice_identifiers()
)

DEVIATIONS = MESSAGE_DEVIATIONS + DOCUMENT_DEVIATIONS
