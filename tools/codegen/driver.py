"""The generator's driver, shared by every generation: read the schemas,
pick the types that make up the generation's message classes, apply its
deviations, then dump the class model or write the C++ sources.

    generate_vN.py [--schemas DIR] [--out DIR] [--dump]

--schemas  the folder holding the schema folders (default: ../shared/schemas
           relative to the repository root)
--out      where the C++ sources go (default: src/api/vN in the repository)
--dump     print the class model instead of writing sources

Re-running it over the same schemas gives the same files.
"""
from __future__ import annotations

import argparse
import sys
from dataclasses import dataclass, field
from pathlib import Path

import emit_cpp
from deviation_kinds import apply_all
from xsd_model import SERVICE_HOST, Model, ModelBuilder, read_schemas

REPO = Path(__file__).resolve().parent.parent.parent


@dataclass(frozen=True)
class Generation:
    """What one generation's message classes are made of."""
    target: emit_cpp.Target
    schema_files: list    # schema files, relative to the schemas folder, imports first
    groups: dict          # namespace URI -> output group, for the namespaces that make classes
    deviations: list      # the generation's deviation list
    only: dict = field(default_factory=dict)  # namespace URI -> the only type names taken from it


def selected(schemas, generation: Generation) -> list:
    out = []
    for kind, uri, name in schemas.order:
        if kind == "simple" or uri not in generation.groups:
            continue
        if uri in generation.only and name not in generation.only[uri]:
            continue
        out.append((kind, uri, name))
    return out


def build_model(schema_dir: Path, generation: Generation) -> Model:
    schemas = read_schemas([schema_dir / f for f in generation.schema_files])
    model = ModelBuilder(schemas).build(selected(schemas, generation))
    apply_all(model, generation.deviations)
    by_path = {uri[len(SERVICE_HOST):]: g for uri, g in generation.groups.items()}
    for c in model.classes.values():
        c.group = by_path[c.namespace]
    for e in model.enums.values():
        e.group = by_path[e.namespace]
    return model


def dump(model: Model) -> str:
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
                desc += f" twin={m.twin} as={m.text_form}"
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


def main(generation: Generation, argv=None) -> int:
    target = generation.target
    ap = argparse.ArgumentParser(
        description=f"Generates the {target.title} message classes (kelvo::api::{target.folder}) "
                    "from the published schemas.")
    ap.add_argument("--schemas", type=Path, default=REPO.parent / "shared" / "schemas")
    ap.add_argument("--out", type=Path, default=REPO / "src" / "api" / target.folder)
    ap.add_argument("--dump", action="store_true")
    args = ap.parse_args(argv)
    model = build_model(args.schemas, generation)
    if args.dump:
        sys.stdout.write(dump(model))
        return 0
    for path in emit_cpp.write_all(model, target, args.out):
        print(f"wrote {path}")
    return 0
