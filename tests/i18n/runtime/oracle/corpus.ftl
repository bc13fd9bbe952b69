# Golden corpus: the expected texts in expected.json come from the Python
# fluent.runtime package (see generate_expected.py). Left out on purpose:
# indirect reference cycles, which that package cannot handle, and number
# formatting of its own (numbers reach messages as text here).

-brand = Velto
    .gender = neuter
-product = { $case ->
    [genitive] Veltos
   *[nominative] Velto
}
-app = { -brand } App

plain = Plain text.
multiline =
    First line
      indented second line
    third line
escapes = { "quote \" backslash \\ brace { and \u00E9 \U01F600" }
nested = { { { "deep" } } }
variable = Hello, { VELTO_TEXT($name) }!
two-variables = { VELTO_TEXT($first) } { VELTO_TEXT($last) }
message-ref = See: { plain }
attribute-ref = { with-attrs.title }
with-attrs = Value
    .title = Title of { -brand }
    .label = Label
term-ref = Welcome to { -brand }.
term-nested = Use { -app } today.
term-args = In { -product(case: "genitive") } world, { -product } rules.
term-attr-select = { -brand.gender ->
    [masculine] He
    [feminine] She
   *[neuter] It
} is ready.
slot = Click { SLOT($link) } now.
number = Total: { NUMBER($amount, profile: "plain") }
plural = { VELTO_PLURAL($count) ->
    [one] One file
   *[other] { NUMBER($count, profile: "plain") } files
}
plural-exact = { VELTO_PLURAL($count, exact: "0:exact-0,1.5:exact-1-5") ->
    [exact-0] No files
    [exact-1-5] One and a half files
    [one] One file
   *[other] Many files
}
ordinal = { VELTO_PLURAL($place, mode: "ordinal") ->
    [one] { VELTO_TEXT($place) }st
    [two] { VELTO_TEXT($place) }nd
    [few] { VELTO_TEXT($place) }rd
   *[other] { VELTO_TEXT($place) }th
}
select-string = { $kind ->
    [admin] Administrator
    [user] User
   *[other] Guest
}
select-nested = { $a ->
    [x] { $b ->
        [y] X and Y
       *[z] X only
    }
   *[other] Neither
}
select-in-text = Before { $kind ->
    [a] middle A
   *[b] middle B
} after.
number-key = { $n ->
    [0] zero
    [1] one
   *[other] other
}
fan-out = { plain } { plain } { message-ref }
attribute-with-variable = { with-vars.title }
with-vars = Value
    .title = Hi { VELTO_TEXT($name) }
blank-lines =
    Line one

    Line three
