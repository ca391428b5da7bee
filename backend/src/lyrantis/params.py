"""Reading and checking method parameters; a wrong or missing one raises RpcError."""

import math
import re

from lyrantis.errors import invalid_params

SONG_ID = re.compile(r"^[A-Za-z0-9_-]{1,64}$")


def text(params, key, required=True, allow_empty=False):
    value = params.get(key)
    if value is None:
        if required:
            raise invalid_params('The parameter "%s" is missing.' % key, 'Send "%s" as a string.' % key)
        return None
    if not isinstance(value, str):
        raise invalid_params('The parameter "%s" must be a string.' % key)
    if not allow_empty and not value.strip():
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
    if isinstance(value, bool) or not isinstance(value, (int, float)) or (
            isinstance(value, float) and not (math.isfinite(value) and value.is_integer())):
        raise invalid_params('The parameter "%s" must be a whole number.' % key)
    value = int(value)
    if not low <= value <= high:
        raise invalid_params('The parameter "%s" must be between %d and %d.' % (key, low, high))
    return value


def text_list(params, key, required=False):
    value = params.get(key)
    if value is None:
        if required:
            raise invalid_params('The parameter "%s" is missing.' % key, 'Send "%s" as an array of strings.' % key)
        return None
    if not isinstance(value, list) or not all(isinstance(item, str) for item in value):
        raise invalid_params('The parameter "%s" must be an array of strings.' % key)
    return value


def obj(params, key, required=True):
    value = params.get(key)
    if value is None:
        if required:
            raise invalid_params('The parameter "%s" is missing.' % key, 'Send "%s" as an object.' % key)
        return None
    if not isinstance(value, dict):
        raise invalid_params('The parameter "%s" must be an object.' % key)
    return value


def song_id(params, key="id"):
    value = text(params, key)
    if not SONG_ID.match(value):
        raise invalid_params('The parameter "%s" is not a valid song id.' % key,
                             "Song ids are 1 to 64 letters, digits, '-' or '_'; use an id from list_songs.")
    return value
