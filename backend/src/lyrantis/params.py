"""Reading and checking method parameters; a wrong or missing one raises an
"Invalid params" RpcError whose detail names the member.

The song, generation and file methods word their errors as 'The parameter "x" ...'
(text, flag, whole, text_list, obj, song_id); the archive, graph, source and
settings methods as '"x" ...' (member_text, member_flag, integer, number,
identifier, since_date, web_address)."""

import datetime
import math
import re
import urllib.parse

from lyrantis.errors import invalid_params

SONG_ID = re.compile(r"^[A-Za-z0-9_-]{1,64}$")


def _is_whole(value):
    """A whole JSON number (12 and 12.0 both count); flags are not numbers."""
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return False
    return not isinstance(value, float) or (math.isfinite(value) and value.is_integer())


# --- 'The parameter "x" ...' wording ---

def _typed(params, key, required, is_kind, kind):
    """The member when it is of the kind; None when it is absent and optional."""
    value = params.get(key)
    if value is None:
        if required:
            raise invalid_params('The parameter "%s" is missing.' % key, 'Send "%s" as %s.' % (key, kind))
        return None
    if not is_kind(value):
        raise invalid_params('The parameter "%s" must be %s.' % (key, kind))
    return value


def text(params, key, required=True, allow_empty=False):
    value = _typed(params, key, required, lambda v: isinstance(v, str), "a string")
    if value is not None and not allow_empty and not value.strip():
        if required:
            raise invalid_params('The parameter "%s" must not be empty.' % key)
        return None
    return value


def flag(params, key):
    value = params.get(key)
    if value is None:
        return False
    if not isinstance(value, bool):
        raise invalid_params('The parameter "%s" must be true or false.' % key)
    return value


def whole(params, key, low, high, required=False):
    value = params.get(key)
    if value is None:
        if required:
            raise invalid_params('The parameter "%s" is missing.' % key)
        return None
    if not _is_whole(value):
        raise invalid_params('The parameter "%s" must be a whole number.' % key)
    value = int(value)
    if not low <= value <= high:
        raise invalid_params('The parameter "%s" must be between %d and %d.' % (key, low, high))
    return value


def text_list(params, key, required=False):
    return _typed(params, key, required,
                  lambda v: isinstance(v, list) and all(isinstance(item, str) for item in v),
                  "an array of strings")


def obj(params, key, required=True):
    return _typed(params, key, required, lambda v: isinstance(v, dict), "an object")


def song_id(params, key="id"):
    value = text(params, key)
    if not SONG_ID.match(value):
        raise invalid_params('The parameter "%s" is not a valid song id.' % key,
                             "Song ids are 1 to 64 letters, digits, '-' or '_'; use an id from list_songs.")
    return value


# --- '"x" ...' wording ---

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


def _member(params, key, required):
    """The member's value; None when it is absent and optional."""
    value = params.get(key)
    if value is None and required:
        raise invalid_params(f'"{key}" is required')
    return value


def _bounded(key, value, minimum, maximum):
    if minimum is not None and value < minimum:
        raise invalid_params(f'"{key}" must be at least {minimum}')
    if maximum is not None and value > maximum:
        raise invalid_params(f'"{key}" must be at most {maximum}')
    return value


def member_text(params, key, required=True, allow_empty=True, max_length=None):
    value = _member(params, key, required)
    if value is None:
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
    value = _member(params, key, required)
    if value is None:
        return None
    if not _is_whole(value):
        raise invalid_params(f'"{key}" must be a whole number')
    return _bounded(key, int(value), minimum, maximum)


def number(params, key, required=True, minimum=None, maximum=None):
    value = _member(params, key, required)
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
        raise invalid_params(f'"{key}" must be a number')
    return float(_bounded(key, value, minimum, maximum))


def member_flag(params, key, required=True):
    value = _member(params, key, required)
    if value is not None and not isinstance(value, bool):
        raise invalid_params(f'"{key}" must be true or false')
    return value


def identifier(params, key):
    value = member_text(params, key)
    if not SONG_ID.match(value):
        raise invalid_params(f'"{key}" is not a valid id')
    return value


def since_date(params, key="since"):
    """An ISO 8601 date or date-time, as a naive UTC datetime."""
    value = member_text(params, key, required=False)
    if value is None:
        return None
    try:
        moment = datetime.datetime.fromisoformat(value.strip().replace("Z", "+00:00"))
    except ValueError:
        raise invalid_params(f'"{key}" is not an ISO 8601 date',
                             fix="Use a date such as 2024-03-01 or 2024-03-01T08:00:00.") from None
    if moment.tzinfo is not None:
        try:
            moment = moment.astimezone(datetime.timezone.utc).replace(tzinfo=None)
        except OverflowError:
            raise invalid_params(f'"{key}" is outside the range of dates',
                                 fix="Use a date between the years 1 and 9999 in UTC.") from None
    return moment


def web_address(value, key="url"):
    """Only absolute http and https addresses with a host are accepted."""
    if not isinstance(value, str) or not value.strip():
        raise invalid_params(f'"{key}" must be a non-empty string')
    address = value.strip()
    if any(not ch.isprintable() and not ch.isspace() for ch in address):
        raise invalid_params(f'"{key}" must not contain control characters')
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
