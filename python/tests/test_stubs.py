"""The type stubs say what the package and its extension hold: every public name, and for every
function and method the same parameters, in the same order and of the same kinds."""

import ast
import inspect
from pathlib import Path

import pytest

import gfxkit
from gfxkit import _gfxkit

PACKAGE = Path(gfxkit.__file__).parent


def stub_definitions(path: Path) -> dict[str, ast.AST]:
    """Top-level names of a stub, classes as 'Class' and their methods as 'Class.method'."""
    tree = ast.parse(path.read_text())
    names: dict[str, ast.AST] = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            names[node.name] = node
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    names[f"{node.name}.{item.name}"] = item
                elif isinstance(item, ast.AnnAssign) and isinstance(item.target, ast.Name):
                    names[f"{node.name}.{item.target.id}"] = item
        elif isinstance(node, ast.FunctionDef):
            names[node.name] = node
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            names[node.target.id] = node
        elif isinstance(node, ast.Assign):
            for target in node.targets:
                if isinstance(target, ast.Name):
                    names[target.id] = node
    return names


def stub_parameters(node: ast.FunctionDef) -> list[tuple[str, str]]:
    a = node.args
    params = [(p.arg, "positional") for p in a.posonlyargs + a.args]
    if a.vararg:
        params.append((a.vararg.arg, "var"))
    params += [(p.arg, "keyword") for p in a.kwonlyargs]
    if a.kwarg:
        params.append((a.kwarg.arg, "varkw"))
    return [p for p in params if p[0] not in ("self", "cls")]


def real_parameters(function) -> list[tuple[str, str]]:
    kinds = {inspect.Parameter.POSITIONAL_ONLY: "positional", inspect.Parameter.POSITIONAL_OR_KEYWORD: "positional",
             inspect.Parameter.VAR_POSITIONAL: "var", inspect.Parameter.KEYWORD_ONLY: "keyword",
             inspect.Parameter.VAR_KEYWORD: "varkw"}
    return [(name, kinds[p.kind]) for name, p in inspect.signature(function).parameters.items()
            if name not in ("self", "cls")]


STUB = stub_definitions(PACKAGE / "__init__.pyi")


def stub_member(cls: str, attribute: str):
    """The stub's definition of cls.attribute, in cls or the stub classes it derives from."""
    if f"{cls}.{attribute}" in STUB:
        return STUB[f"{cls}.{attribute}"]
    node = STUB.get(cls)
    for base in node.bases if isinstance(node, ast.ClassDef) else []:
        if isinstance(base, ast.Name) and base.id in STUB:
            found = stub_member(base.id, attribute)
            if found is not None:
                return found
    return None


@pytest.mark.parametrize("name", gfxkit.__all__)
def test_every_public_name_is_in_the_stub_with_its_parameters(name: str) -> None:
    assert name in STUB, f"{name} is not in __init__.pyi"
    obj = getattr(gfxkit, name)
    if inspect.isfunction(obj):
        assert stub_parameters(STUB[name]) == real_parameters(obj)
    if not inspect.isclass(obj):
        return
    for attribute, value in vars(obj).items():
        if attribute.startswith("_") and attribute != "__init__":
            continue
        if attribute in ("__init__",) and obj.__init__ is object.__init__:
            continue
        key = f"{name}.{attribute}"
        found = stub_member(name, attribute)
        function = value.__func__ if isinstance(value, (classmethod, staticmethod)) else value
        assert found is not None, f"{key} is not in the stub"
        if callable(function) and not isinstance(function, property):
            assert stub_parameters(found) == real_parameters(function), key


def test_every_function_of_the_extension_is_in_its_stub() -> None:
    stub = stub_definitions(PACKAGE / "_gfxkit.pyi")
    public = [n for n in dir(_gfxkit) if not n.startswith("_")]
    assert public
    for name in public:
        assert name in stub, f"_gfxkit.{name} is not in _gfxkit.pyi"
    for name, node in stub.items():
        assert hasattr(_gfxkit, name) or name in ("Buffer", "Pixels", "Outcome", "Encoded", "EncodedResult"), name


def test_the_package_says_it_is_typed_and_documents_itself() -> None:
    assert (PACKAGE / "py.typed").exists()
    assert gfxkit.__doc__ and "docs/PYTHON.md" in gfxkit.__doc__
    for name in gfxkit.__all__:
        obj = getattr(gfxkit, name)
        if inspect.isclass(obj) or inspect.isfunction(obj):
            assert obj.__doc__, f"{name} has no docstring"
