-brand = Velto Shop
-tagline =
    Made with care
      by { -brand }
greeting = Hello, { $user }!
welcome = Welcome to { -brand }, { $user }.
    .title = { -brand } welcomes you
cart-count = { $count ->
    [0] Your cart is empty.
    [one] One item in { -brand }'s cart.
   *[other] { NUMBER($count, profile: "plain") } items in your cart.
}
price = { $amount ->
    [0] free
    [1.5] one and a half
    [2] two
    [one] one unit
   *[other] { NUMBER($amount, profile: "plain") } units
}
tone = { $tone ->
    [formal] Good day, { $user }.
   *[casual] Hey { $user }!
}
nested = { $tone ->
    [formal] { $count ->
        [one] Dear { $user }, one message.
       *[other] Dear { $user }, { NUMBER($count, profile: "plain") } messages.
    }
   *[casual] { greeting } { cart-count }
}
letter =
    Dear { $user },

      thank you for your order.
    other = injected
    Regards, { -brand }
indented-first =
        four more
    none
reference = { welcome.title } / { greeting }
literals = { "quoted \"text\"" } and { 42 } and { "\u00E9" }
slogan = { -tagline }
