velto-0015d5e248c0342bd7a1 = Hello, { VELTO_TEXT($user) }!
velto-04af192eef61c3369b6b = { "    " }four more{ "\u000A" }none
velto-11caddf7c21caa23acb3 = Welcome to { velto-term-5e2f484ab0bed4f21863 }, { VELTO_TEXT($user) }.
velto-16ad6a02602d32ef06ad = { velto-term-5e2f484ab0bed4f21863 } welcomes you
velto-1ffdbd692155ac5c5d82 = { VELTO_PLURAL($count, exact: "0:exact-5feceb66ffc86f38d952786c6d696c79c2dbc239dd4e91b46729d73a27fb57e9") ->
    [exact-5feceb66ffc86f38d952786c6d696c79c2dbc239dd4e91b46729d73a27fb57e9] Your cart is empty.
    [one] One item in { velto-term-5e2f484ab0bed4f21863 }'s cart.
    *[other] { NUMBER($count, profile: "plain") } items in your cart.
 }
velto-45891457f46fcaafe0e0 = { $tone ->
    [formal] { VELTO_PLURAL($count) ->
    [one] Dear { VELTO_TEXT($user) }, one message.
    *[other] Dear { VELTO_TEXT($user) }, { NUMBER($count, profile: "plain") } messages.
 }
    *[casual] { velto-0015d5e248c0342bd7a1 } { velto-1ffdbd692155ac5c5d82 }
 }
velto-70b81c484e3c9ac906b4 = { velto-16ad6a02602d32ef06ad } / { velto-0015d5e248c0342bd7a1 }
velto-b4b4e086d6130c37a620 = { "quoted \"text\"" } and { 42 } and { "\u00E9" }
velto-c2362a597c6ed74c5a7b = { $tone ->
    [formal] Good day, { VELTO_TEXT($user) }.
    *[casual] Hey { VELTO_TEXT($user) }!
 }
velto-e4d28ec0a6ce7ab1a65d = { VELTO_PLURAL($amount, exact: "0:exact-5feceb66ffc86f38d952786c6d696c79c2dbc239dd4e91b46729d73a27fb57e9,1.5:exact-9f29a130438b81170b92a42650f9a94291ecad60bd47af2a3886e75f7f728725,2:exact-d4735e3a265e16eee03f59718b9b5d03019c07d8b6c51f90da3a666eec13ab35") ->
    [exact-5feceb66ffc86f38d952786c6d696c79c2dbc239dd4e91b46729d73a27fb57e9] free
    [exact-9f29a130438b81170b92a42650f9a94291ecad60bd47af2a3886e75f7f728725] one and a half
    [exact-d4735e3a265e16eee03f59718b9b5d03019c07d8b6c51f90da3a666eec13ab35] two
    [one] one unit
    *[other] { NUMBER($amount, profile: "plain") } units
 }
velto-e50b83f6145effb77e62 = Dear { VELTO_TEXT($user) },{ "\u000A" }{ "\u000A" }  thank you for your order.{ "\u000A" }other = injected{ "\u000A" }Regards, { velto-term-5e2f484ab0bed4f21863 }
velto-fbdf58be13f3d7d22f94 = { velto-term-9e31548b7a70f14ee5f6 }
velto-term-5e2f484ab0bed4f21863 = Velto Shop
velto-term-9e31548b7a70f14ee5f6 = Made with care{ "\u000A" }  by { velto-term-5e2f484ab0bed4f21863 }
