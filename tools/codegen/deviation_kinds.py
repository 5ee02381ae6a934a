"""The kinds of deviation a generation's message classes may take from the
general mapping of xsd_model.py. Each generation lists its own deviations
(v3_deviations.py, v1_deviations.py), every entry with the reason it exists;
the kinds here only say how a deviation changes the class model.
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


def _check_value(model: Model, cls: str, m: Member, text: str) -> None:
    """A default must be a value the member can hold: a member's XML text of
    its enumeration, or "true"/"false" for a boolean."""
    if m.kind == "enum":
        if text not in [t for _, t in model.enums[m.type].members]:
            raise ValueError(f"deviation: {text!r} is no member of {m.type} ({cls}.{m.name})")
    elif m.kind == "boolean":
        if text not in ("true", "false"):
            raise ValueError(f"deviation: {text!r} is no boolean ({cls}.{m.name})")
    else:
        raise ValueError(f"deviation: defaults of kind {m.kind} are not supported ({cls}.{m.name})")


@dataclass
class ConstructorDefaults:
    """Members that the class's constructor sets, given as XML texts."""
    cls: str
    values: dict
    why: str

    def apply(self, model: Model) -> None:
        for name, text in self.values.items():
            m = model.member(self.cls, name)
            _check_value(model, self.cls, m, text)
            m.default = text


@dataclass
class DeclaredDefault:
    """A value member written only when it differs from its declared
    default (the presence rule "unless default"), given as XML text."""
    cls: str
    member: str
    value: str
    why: str

    def apply(self, model: Model) -> None:
        m = model.member(self.cls, self.member)
        _check_value(model, self.cls, m, self.value)
        m.presence = "default"
        m.declared_default = self.value


def apply_all(model: Model, deviations: list) -> None:
    for d in deviations:
        d.apply(model)
