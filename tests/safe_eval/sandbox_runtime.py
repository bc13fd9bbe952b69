"""Logging sandbox functions and probe objects for executing safe_eval output.

Every value a test puts in the context is a Probe. A probe reports each
attribute read, item read, call and non-empty format spec made on it while no
sandbox function is performing that very operation: such an access is one
the generated text reaches around the sandbox. The sandbox functions also
check that every format template they receive holds only plain "{}" fields.
"""

import builtins
import string

SANDBOX_NAMES = ("context", "source", "variable", "call", "attribute", "subscript", "slice", "assign",
                 "format", "template", "interpolation")


class Sandbox:
    def __init__(self):
        self.escapes = []  # what was reached without a sandbox call
        self.calls = []    # sandbox function names, in call order
        self.allowed = 0

    # ---- probes ----

    def probe(self, label):
        return Probe(self, label)

    def note(self, what):
        if not self.allowed:
            self.escapes.append(what)

    def performing(self, operation, *args, **kwargs):
        self.allowed += 1
        try:
            return operation(*args, **kwargs)
        finally:
            self.allowed -= 1

    def check_template(self, template, where):
        try:
            fields = list(string.Formatter().parse(template))
        except ValueError as e:
            raise ValueError(f"{where}: bad template {template!r}") from e
        for _, field, spec, conversion in fields:
            if field is not None and (field != "" or spec or conversion):
                self.escapes.append(f"{where} template field {{{field}}} in {template!r}")

    # ---- the sandbox functions ----

    def namespace(self, values):
        def variable(context, source, pos, name):
            self.calls.append("variable")
            return context[name] if name in context else self.probe(name)

        def attribute(context, source, pos, obj, name):
            self.calls.append("attribute")
            return self.performing(getattr, obj, name)

        def subscript(context, source, pos, obj, key):
            self.calls.append("subscript")
            return self.performing(lambda: obj[key])

        def slice_(context, source, pos, lower, upper, step):
            self.calls.append("slice")
            return builtins.slice(lower, upper, step)

        def call(context, source, pos, function, *args, **kwargs):
            self.calls.append("call")
            # A probe's call is the operation; a lambda's body is user code
            # that must make its own sandbox calls.
            if isinstance(function, Probe):
                return self.performing(function, *args, **kwargs)
            return function(*args, **kwargs)

        def assign(context, source, pos, name, value):
            self.calls.append("assign")
            context[name] = value
            return value

        def spec_text(spec):
            if isinstance(spec, tuple):
                self.check_template(spec[0], "format spec")
                return self.performing(spec[0].format, *spec[1:])
            return spec

        def format_(context, source, pos, template, *fields):
            self.calls.append("format")
            self.check_template(template, "format")
            texts = []
            for value, conversion, spec in fields:
                if conversion == "r":
                    value = self.performing(repr, value)
                elif conversion == "s":
                    value = self.performing(str, value)
                elif conversion == "a":
                    value = self.performing(ascii, value)
                texts.append(self.performing(builtins.format, value, spec_text(spec)))
            return template.format(*texts)

        def template(context, source, pos, *parts):
            self.calls.append("template")
            return parts

        def interpolation(context, source, pos, value, expression, conversion, spec):
            self.calls.append("interpolation")
            return (value, conversion, spec)

        context = dict(values)
        return {"context": context, "source": "<test>", "variable": variable, "call": call,
                "attribute": attribute, "subscript": subscript, "slice": slice_, "assign": assign,
                "format": format_, "template": template, "interpolation": interpolation}

    def run(self, generated, values=()):
        """Evaluates safe_eval output; returns the value or the exception raised."""
        namespace = self.namespace(values)
        namespace["__builtins__"] = {}  # globals, so that lambda bodies see the sandbox too
        try:
            return eval(generated, namespace)
        except Exception as e:  # probes support few operations; only escapes matter
            return e


class Probe:
    __slots__ = ("_sandbox", "_label")

    def __init__(self, sandbox, label):
        object.__setattr__(self, "_sandbox", sandbox)
        object.__setattr__(self, "_label", label)

    def __getattribute__(self, name):
        sandbox = object.__getattribute__(self, "_sandbox")
        label = object.__getattribute__(self, "_label")
        sandbox.note(f"attribute {label}.{name}")
        return Probe(sandbox, f"{label}.{name}")

    def __getitem__(self, key):
        sandbox = object.__getattribute__(self, "_sandbox")
        label = object.__getattribute__(self, "_label")
        sandbox.note(f"item {label}[{key!r}]")
        return Probe(sandbox, f"{label}[]")

    def __call__(self, *args, **kwargs):
        sandbox = object.__getattribute__(self, "_sandbox")
        label = object.__getattribute__(self, "_label")
        sandbox.note(f"call {label}()")
        return Probe(sandbox, f"{label}()")

    def __format__(self, spec):
        if spec:
            object.__getattribute__(self, "_sandbox").note(f"format spec {spec!r}")
        return "p"

    def __repr__(self):
        return "Probe"

    def __iter__(self):
        sandbox = object.__getattribute__(self, "_sandbox")
        return iter([Probe(sandbox, "item0"), Probe(sandbox, "item1")])

    def __bool__(self):
        return True
