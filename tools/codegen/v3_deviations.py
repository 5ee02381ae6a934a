"""Where the API 3.0 message classes differ from the published schemas.

The schemas are mapped to classes by the general rules of xsd_model.py. The
message classes the library exposes differ from that mapping in the few points
below (kinds in deviations.py); each entry says what differs. Everything not
listed here follows the schema.
"""
from __future__ import annotations

from deviations import AlternativeOrder, ChoiceIdentifier, DropMember, ExplicitPositions, TimestampWithTextTwin

MESSAGE_DEVIATIONS = [
    DropMember(
        "UserHeaderType", "predecessorTaxNumber",
        why="The common schema adds the optional element predecessorTaxNumber to the user "
            "block; the user block of the message classes has login, passwordHash, taxNumber "
            "and requestSignature only, so the element is neither written nor read."),
    TimestampWithTextTwin(
        "BasicHeaderType", "timestamp", "timestampString",
        why="The schema's header timestamp is one date-time element. The class holds the "
            "instant as date-time member timestamp (never written) and writes the element "
            "timestamp from the always-written text twin timestampString, in the form "
            "yyyy-MM-ddTHH:mm:ss.fffZ."),
    ExplicitPositions(
        "BasicHeaderType",
        {"requestId": 0, "timestampString": 1, "requestVersion": 2, "headerVersion": 3},
        why="The header elements carry explicit positions, so their order does not depend "
            "on declaration order (the schema's sequence order, made explicit)."),
    AlternativeOrder(
        "InvoiceReferenceDataType", "Item", ["modificationIndex", "modificationTimestamp"],
        why="The schema's choice lists modificationTimestamp first; the class lists the "
            "alternatives by element name. Only the order of the alternatives in the class "
            "differs; the value still selects the element."),
]

# The invoice, annulment and metrics documents (/OSA/3.0/data, annul,
# metrics): only the choice identifiers. API 3.0 has no constructor defaults
# and gives its optional booleans presence flags; the base namespace of
# CustomerTaxNumberType's inherited members and of the addresses follows from
# the general rules (an element is in the namespace of the declaring type).
DOCUMENT_DEVIATIONS = [
    ChoiceIdentifier(
        "CustomerVatDataType", "Item", "ItemChoiceType",
        ["communityVatNumber", "customerTaxNumber", "thirdStateTaxId"],
        why="Two alternatives are strings: the identifier names the element, the alternatives in "
            "element-name order."),
    ChoiceIdentifier(
        "ProductCodeType", "Item", "ItemChoiceType1", ["productCodeOwnValue", "productCodeValue"],
        why="Both alternatives are strings: the identifier names the element, the alternatives in "
            "element-name order."),
    ChoiceIdentifier(
        "VatRateType", "Item", "ItemChoiceType2",
        ["marginSchemeIndicator", "noVatCharge", "vatAmountMismatch", "vatContent",
         "vatDomesticReverseCharge", "vatExemption", "vatOutOfScope", "vatPercentage"],
        why="Alternatives share the kinds boolean, decimal and DetailedReasonType: the identifier "
            "names the element, the alternatives in element-name order."),
]

DEVIATIONS = MESSAGE_DEVIATIONS + DOCUMENT_DEVIATIONS
