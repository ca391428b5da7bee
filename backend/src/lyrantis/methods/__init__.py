"""Method modules. Every module in this package exposes METHODS = {name: handler},
handler(params: dict, ctx: Context) -> JSON-serialisable result; the server collects them all."""
