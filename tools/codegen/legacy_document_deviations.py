"""The deviations the invoice documents of API 1.x and API 2.0 share: the two
generations' data schemas come from one lineage and leave the same points
open. v1_deviations.py and v2_deviations.py list them with their own classes.
"""
from __future__ import annotations

from deviations import ChoiceIdentifier, ConstructorDefault, DeclaredDefault


def address_defaults(generation: str) -> list:
    return [ConstructorDefault(
        cls, "countryCode", "HU",
        why=f"The schema declares countryCode with default HU. A new {cls} holds HU, so an address "
            f"read without countryCode is written back with countryCode HU ({generation}).")
        for cls in ("DetailedAddressType", "SimpleAddressType")]


def false_by_default(cls: str, members: list) -> list:
    return [DeclaredDefault(
        cls, member, "false",
        why="The schema declares the optional boolean with default false. The class holds a plain "
            "boolean without presence flag and writes the element only when it is true.")
        for member in members]


def choice_identifiers() -> list:
    return [
        ChoiceIdentifier(
            "ProductCodeType", "Item", "ItemChoiceType", ["productCodeOwnValue", "productCodeValue"],
            why="Both alternatives are strings: the identifier names the element, the alternatives "
                "in element-name order."),
        ChoiceIdentifier(
            "VatRateType", "Item", "ItemChoiceType1",
            ["marginSchemeNoVat", "marginSchemeVat", "vatDomesticReverseCharge", "vatExemption",
             "vatOutOfScope", "vatPercentage"],
            why="Four alternatives are booleans: the identifier names the element, the alternatives "
                "in element-name order."),
    ]
