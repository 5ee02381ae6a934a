"""The kinds of deviation a generation's message classes may take from the
published schemas.

The schemas are mapped to classes by the general rules of xsd_model.py. Each
generation lists the few points where its message classes differ from that
mapping (v3_deviations.py, v2_deviations.py, v1_deviations.py); every entry names its kind from
this file and says why. Applying an entry to a class or member that does not
exist is an error, so a list cannot silently go stale when a schema changes.
"""
from __future__ import annotations

from dataclasses import dataclass
from typing import Optional

from xsd_model import Member, Model


@dataclass
class DropMember:
    cls: str
    member: str
    why: str

    def apply(self, model: Model) -> None:
        c = model.cls(self.cls)
        before = len(c.members)
        c.members = [m for m in c.members if m.name != self.member]
        if len(c.members) == before:
            raise ValueError(f"deviation: {self.cls}.{self.member} not found")


@dataclass
class TimestampWithTextTwin:
    """A date-time element held as a date-time member that is never written
    plus a string member that carries its text form and is always written;
    reading the element sets the date-time. The date-time member keeps the
    schema's name unless value_member names it; text_form is the value kind
    of the text (api/xml/MemberTable.h), which decides how it is read."""
    cls: str
    member: str
    text_member: str
    why: str
    value_member: Optional[str] = None
    text_form: str = "HeaderTimestamp"

    def apply(self, model: Model) -> None:
        c = model.cls(self.cls)
        i = next(i for i, m in enumerate(c.members) if m.name == self.member)
        old = c.members[i]
        if old.kind != "datetime":
            raise ValueError(f"deviation: {self.cls}.{self.member} is no date-time")
        value = Member(self.value_member or self.member, "none", None, "datetime", presence="never")
        text = Member(self.text_member, "element", old.element, "string", presence="always",
                      twin=value.name, text_form=self.text_form)
        c.members[i:i + 1] = [value, text]


@dataclass
class ExplicitPositions:
    cls: str
    positions: dict
    why: str

    def apply(self, model: Model) -> None:
        for name, pos in self.positions.items():
            model.member(self.cls, name).position = pos


@dataclass
class AlternativeOrder:
    cls: str
    member: str
    order: list
    why: str

    def apply(self, model: Model) -> None:
        m = model.member(self.cls, self.member)
        by_name = {a.element: a for a in m.alternatives}
        if sorted(by_name) != sorted(self.order):
            raise ValueError(f"deviation: alternatives of {self.cls}.{self.member} differ")
        m.alternatives = [by_name[n] for n in self.order]


@dataclass
class ChoiceIdentifier:
    """A choice whose alternatives share a value kind carries the identifier
    member ItemElementName of an enumeration `enum` whose member names are the
    element names, in the given order (also the order of the alternatives in
    the class); the first is the value of an identifier never set. The
    identifier is never written; reading sets it from the element found."""
    cls: str
    member: str
    enum: str
    order: list
    why: str

    def apply(self, model: Model) -> None:
        m = model.member(self.cls, self.member)
        if m.choice_id is None:
            raise ValueError(f"deviation: {self.cls}.{self.member} has no choice identifier")
        AlternativeOrder(self.cls, self.member, self.order, self.why).apply(model)
        enum = model.enums.pop(m.choice_id)
        if self.enum in model.enums:
            raise ValueError(f"deviation: enumeration {self.enum} exists already")
        enum.name = self.enum
        enum.members = [(n, n) for n in self.order]
        model.enums[self.enum] = enum
        m.choice_id = self.enum


def _check_value(model: Model, cls: str, m: Member, text: str) -> None:
    """A default must be a value the member can hold: a member's XML text of
    its enumeration, or "true"/"false" for a boolean."""
    if m.kind == "enum":
        if text not in [t for _, t in model.enums[m.type].members]:
            raise ValueError(f"deviation: {text!r} is no member of {m.type} ({cls}.{m.name})")
    elif m.kind == "boolean":
        if text not in ("true", "false"):
            raise ValueError(f"deviation: {text!r} is no boolean ({cls}.{m.name})")


@dataclass
class DeclaredDefault:
    """An optional value element with a declared default (a boolean or an
    enumeration): a plain value member without presence flag, written only
    when it differs from the default (given as XML text)."""
    cls: str
    member: str
    default: str
    why: str

    def apply(self, model: Model) -> None:
        m = model.member(self.cls, self.member)
        if m.presence != "flag" or m.kind not in ("boolean", "enum"):
            raise ValueError(f"deviation: {self.cls}.{self.member} is no optional boolean or enumeration")
        _check_value(model, self.cls, m, self.default)
        m.presence = "default"
        m.declared_default = self.default


@dataclass
class ConstructorDefault:
    """A single string, boolean or enumeration member that a new object
    already holds (given as XML text); it is still written and read like any
    other member of its kind."""
    cls: str
    member: str
    value: str
    why: str

    def apply(self, model: Model) -> None:
        m = model.member(self.cls, self.member)
        if m.kind not in ("string", "boolean", "enum") or m.form:
            raise ValueError(f"deviation: {self.cls}.{self.member} is no single string, boolean or enumeration")
        _check_value(model, self.cls, m, self.value)
        m.default = self.value


def apply_all(deviations: list, model: Model) -> None:
    for d in deviations:
        d.apply(model)
