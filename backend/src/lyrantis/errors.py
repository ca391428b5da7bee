"""The one error type a method raises to answer with a JSON-RPC error."""

INVALID_PARAMS = -32602
METHOD_NOT_FOUND = -32601
INTERNAL_ERROR = -32603
SERVER_ERROR = -32000
NOT_FOUND = -32004


class RpcError(Exception):
    def __init__(self, code, message, detail=None, fix=None):
        super().__init__(message)
        self.code = code
        self.message = message
        self.detail = detail
        self.fix = fix

    def to_json(self):
        error = {"code": self.code, "message": self.message}
        data = {}
        if self.detail:
            data["detail"] = self.detail
        if self.fix:
            data["fix"] = self.fix
        if data:
            error["data"] = data
        return error


def invalid_params(message, fix=None):
    return RpcError(INVALID_PARAMS, "Invalid params", detail=message, fix=fix)
