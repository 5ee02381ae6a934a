"""What one interface generation's message classes are made of, and the one
driver every generate_*.py runs: read the generation's schemas, pick its
message types, apply its deviations, then dump the class model or write the
C++ sources.

A generation is data (the Generation record below); its generate_*.py names
the schema files, the namespaces that become output groups and the
deviation list, and calls main().
"""
from __future__ import annotations

import argparse
import sys
from dataclasses import dataclass, field
from pathlib import Path

from deviations import apply_all
from xsd_model import SERVICE_HOST, ModelBuilder, read_schemas

REPO = Path(__file__).resolve().parent.parent.parent


@dataclass
class Generation:
    label: str              # "API 3.0", for comments
    script: str             # the generate_*.py, for the banner of the output
    deviations_file: str    # the deviation list's file, for the banner
    cpp_namespace: str      # "kelvo::api::v3"
    folder: str             # output folder below src/, also the include prefix: "api/v3"
    schema_files: list      # relative to the schemas folder, in reading order
    groups: dict            # namespace URI -> output group (file name), in output order; a group
                            # under documents/ belongs to the document family (DOCUMENTS below)
    deviations: list        # deviation entries (deviations.py)
    only: dict = field(default_factory=dict)  # namespace URI -> the only type names taken from it
    # Document namespace URI -> the message group that holds those of its types
    # the message classes use (by base, member or alternative): the messages
    # stay independent of the document family.
    used_by_messages: dict = field(default_factory=dict)

    @property
    def group_order(self) -> list:
        order = list(self.used_by_messages.values())
        return order + [g for g in self.groups.values() if g not in order]


# The output groups of the invoice, annulment and metrics documents live in
# this subfolder of the generation's folder; the message classes never include
# them (a base class's tables may name a document subclass it admits).
DOCUMENTS = "documents/"


def is_document_group(group: str) -> bool:
    return group.startswith(DOCUMENTS)


def selected(generation: Generation, schemas) -> list:
    """The schema types that make up the message classes: every complex type
    and global element of the generation's namespaces, restricted by `only`."""
    out = []
    for kind, uri, name in schemas.order:
        if kind == "simple" or uri not in generation.groups:
            continue
        if uri in generation.only and name not in generation.only[uri]:
            continue
        out.append((kind, uri, name))
    return out


def build_model(generation: Generation, schema_dir: Path):
    schemas = read_schemas([schema_dir / f for f in generation.schema_files])
    model = ModelBuilder(schemas).build(selected(generation, schemas))
    apply_all(generation.deviations, model)
    by_path = {uri[len(SERVICE_HOST):]: g for uri, g in generation.groups.items()}
    for c in model.classes.values():
        c.group = by_path[c.namespace]
    for e in model.enums.values():
        e.group = by_path[e.namespace]
    keep_with_messages(model, {uri[len(SERVICE_HOST):]: g for uri, g in generation.used_by_messages.items()})
    for c in model.classes.values():
        if not is_document_group(c.group):
            for m in c.members:
                m.fixed_form = None  # the message classes keep the general text forms
    return model


def keep_with_messages(model, groups: dict) -> None:
    """Moves the types of a document namespace (path -> message group) that
    the message classes use, directly or through each other, to that group."""
    def used_types(c) -> list:
        out = [c.base] if c.base else []
        for m in c.members:
            out.append(m.type)
            out.append(m.choice_id)
            out.extend(a.type for a in m.alternatives)
        return [t for t in out if t]

    pending = [c for c in model.classes.values() if not is_document_group(c.group)]
    while pending:
        for name in used_types(pending.pop()):
            t = model.classes.get(name) or model.enums.get(name)
            if t is not None and t.namespace in groups and is_document_group(t.group):
                t.group = groups[t.namespace]
                if name in model.classes:
                    pending.append(t)


def dump(model) -> str:
    lines = []
    for c in model.classes.values():
        head = f"class {c.name} ns={c.namespace}"
        if c.base:
            head += f" base={c.base}"
        if c.root:
            head += " root"
        if c.admits:
            head += " admits=" + ",".join(c.admits)
        lines.append(head)
        for m in c.members:
            desc = f"  {m.name}: node={m.node}"
            if m.element and m.element != m.name:
                desc += f"({m.element})"
            desc += f" kind={m.kind}"
            if m.type:
                desc += f"<{m.type}>"
            if m.form:
                desc += f" list={m.form}"
            if m.item:
                desc += f" item={m.item}"
            desc += f" presence={m.presence}"
            if m.declared_default is not None:
                desc += f"({m.declared_default})"
            if m.default is not None:
                desc += f" init={m.default}"
            if m.position is not None:
                desc += f" pos={m.position}"
            if m.twin:
                desc += f" twin={m.twin}"
            if m.fixed_form:
                desc += f" form={m.fixed_form}"
            if m.alternatives:
                desc += " alts=" + ",".join(
                    f"{a.element}:{a.type or a.kind}" for a in m.alternatives)
            if m.choice_id:
                desc += f" id={m.choice_id}"
            lines.append(desc)
    for e in model.enums.values():
        lines.append(f"enum {e.name} ns={e.namespace}: " +
                     ", ".join(n if n == t else f"{n}({t})" for n, t in e.members))
    return "\n".join(lines) + "\n"


def main(generation: Generation, description: str, argv=None) -> int:
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("--schemas", type=Path, default=REPO.parent / "shared" / "schemas")
    ap.add_argument("--out", type=Path, default=REPO / "src" / generation.folder)
    ap.add_argument("--dump", action="store_true")
    args = ap.parse_args(argv)
    model = build_model(generation, args.schemas)
    if args.dump:
        sys.stdout.write(dump(model))
        return 0
    import emit_cpp  # noqa: E402  (C++ emitter, kept apart from the model)
    for path in emit_cpp.write_all(model, generation, args.out):
        print(f"wrote {path}")
    return 0
