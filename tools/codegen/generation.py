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
    groups: dict            # namespace URI -> output group (file name), in output order
    deviations: list        # deviation entries (deviations.py)
    only: dict = field(default_factory=dict)  # namespace URI -> the only type names taken from it

    @property
    def group_order(self) -> list:
        return list(self.groups.values())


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
    return model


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
