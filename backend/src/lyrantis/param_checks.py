"""Parameter checks shared by the archive, graph, source and settings methods.
Every failure is an "Invalid params" RpcError whose detail names the member."""

import datetime
import math
import re
import urllib.parse

from .errors import invalid_params

_ID_RE = re.compile(r"^[A-Za-z0-9_-]{1,64}$")
_MISSING = object()


def params_object(params):
    """The params as a dict; absent params count as an empty object."""
    if params is None:
        return {}
    if not isinstance(params, dict):
        raise invalid_params("params must be a JSON object")
    return params


def only_keys(params, allowed):
    unknown = sorted(set(params) - set(allowed))
    if unknown:
        raise invalid_params("unknown member(s): " + ", ".join(unknown),
                             fix="Allowed members: " + ", ".join(sorted(allowed)))


def text(params, key, required=True, allow_empty=True, max_length=None):
    value = params.get(key, _MISSING)
    if value is _MISSING or value is None:
        if required:
            raise invalid_params(f'"{key}" is required')
        return None
    if not isinstance(value, str):
        raise invalid_params(f'"{key}" must be a string')
    if not allow_empty and not value.strip():
        raise invalid_params(f'"{key}" must not be empty')
    if max_length is not None and len(value) > max_length:
        raise invalid_params(f'"{key}" is longer than {max_length} characters')
    return value


def integer(params, key, required=True, minimum=None, maximum=None):
    """A whole JSON number (12 and 12.0 both read as 12); flags are not numbers."""
    value = params.get(key, _MISSING)
    if value is _MISSING or value is None:
        if required:
            raise invalid_params(f'"{key}" is required')
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise invalid_params(f'"{key}" must be a whole number')
    if isinstance(value, float):
        if not math.isfinite(value) or not value.is_integer():
            raise invalid_params(f'"{key}" must be a whole number')
        value = int(value)
    if minimum is not None and value < minimum:
        raise invalid_params(f'"{key}" must be at least {minimum}')
    if maximum is not None and value > maximum:
        raise invalid_params(f'"{key}" must be at most {maximum}')
    return value


def number(params, key, required=True, minimum=None, maximum=None):
    value = params.get(key, _MISSING)
    if value is _MISSING or value is None:
        if required:
            raise invalid_params(f'"{key}" is required')
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
        raise invalid_params(f'"{key}" must be a number')
    if minimum is not None and value < minimum:
        raise invalid_params(f'"{key}" must be at least {minimum}')
    if maximum is not None and value > maximum:
        raise invalid_params(f'"{key}" must be at most {maximum}')
    return float(value)


def flag(params, key, required=True):
    value = params.get(key, _MISSING)
    if value is _MISSING or value is None:
        if required:
            raise invalid_params(f'"{key}" is required')
        return None
    if not isinstance(value, bool):
        raise invalid_params(f'"{key}" must be true or false')
    return value


def identifier(params, key):
    value = text(params, key)
    if not _ID_RE.match(value):
        raise invalid_params(f'"{key}" is not a valid id')
    return value


def since_date(params, key="since"):
    """An ISO 8601 date or date-time, as a naive UTC datetime."""
    value = text(params, key, required=False)
    if value is None:
        return None
    try:
        moment = datetime.datetime.fromisoformat(value.strip().replace("Z", "+00:00"))
    except ValueError:
        raise invalid_params(f'"{key}" is not an ISO 8601 date',
                             fix="Use a date such as 2024-03-01 or 2024-03-01T08:00:00.") from None
    if moment.tzinfo is not None:
        moment = moment.astimezone(datetime.timezone.utc).replace(tzinfo=None)
    return moment


def web_address(value, key="url"):
    """Only absolute http and https addresses with a host are accepted."""
    if not isinstance(value, str) or not value.strip():
        raise invalid_params(f'"{key}" must be a non-empty string')
    address = value.strip()
    try:
        parts = urllib.parse.urlsplit(address)
        parts.port  # raises for a malformed port
    except ValueError:
        raise invalid_params(f'"{key}" is not a valid address') from None
    if parts.scheme.lower() not in ("http", "https") or not parts.hostname:
        raise invalid_params(f'"{key}" must be an http or https address',
                             fix="Use an address that starts with http:// or https://.")
    if any(ch.isspace() for ch in address):
        raise invalid_params(f'"{key}" must not contain spaces')
    return address
