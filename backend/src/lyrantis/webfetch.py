"""HTTP(S) requests bounded as a whole: connecting, the headers and the body together get one
time limit (a server that sends a byte a second is cut off), the body one size limit, and
redirects are followed only to http and https addresses, and never from a public host to a
loopback, private or link-local one. The environment's proxies are used."""

import base64
import http.client
import ipaddress
import socket
import ssl
import threading
import time
import urllib.parse
import urllib.request

TIMEOUT_SECONDS = 10
MAX_BYTES = 5 * 1024 * 1024
MAX_REDIRECTS = 5
REDIRECTS = (301, 302, 303, 307, 308)
WEB_SCHEMES = ("http", "https")


class FetchError(Exception):
    """A request that failed, with a message fit for the user; reason: the cause alone."""

    def __init__(self, message, reason=None):
        super().__init__(message)
        self.reason = reason or message


class HttpStatusError(FetchError):
    def __init__(self, message, status):
        super().__init__(message, "HTTP status %d" % status)
        self.status = status


class Response:
    def __init__(self, status, headers, body, url):
        self.status = status
        self.headers = headers  # http.client.HTTPMessage
        self.body = body
        self.url = url

    @property
    def content_type(self):
        return self.headers.get_content_type() if "content-type" in self.headers else ""

    @property
    def charset(self):
        return self.headers.get_content_charset()


class _TimedOut(Exception):
    pass


def request(url, method="GET", body=None, headers=None, timeout=None, max_bytes=MAX_BYTES, truncate=False):
    """Sends the request and follows redirects; raises FetchError (HttpStatusError for 4xx and 5xx).
    timeout: seconds for the whole exchange, TIMEOUT_SECONDS when None. A body longer than
    max_bytes is an error, or cut to max_bytes with truncate."""
    timeout = TIMEOUT_SECONDS if timeout is None else timeout
    deadline = time.monotonic() + timeout
    address = url
    start_host = urllib.parse.urlsplit(url).hostname or ""
    for hop in range(MAX_REDIRECTS + 1):
        parts = urllib.parse.urlsplit(address)
        if parts.scheme.lower() not in WEB_SCHEMES or not parts.hostname:
            if hop:
                raise FetchError(f"Refused a redirect from {url} to a non-web address ({address})",
                                 "refused a redirect to a non-web address")
            raise FetchError(f"{url} is not an http or https address", "not an http or https address")
        try:
            status, reason, answer_headers, data = _exchange(parts, method, body, headers or {}, deadline, max_bytes)
        except _TimedOut:
            raise FetchError(f"Timed out after {timeout:g} s fetching {url}", f"timed out after {timeout:g} s") from None
        except ssl.SSLError as exc:
            reason = str(exc.reason or exc)
            raise FetchError(f"Could not reach {url}: {reason}", reason) from None
        except OSError as exc:
            reason = str(exc.strerror or exc)
            raise FetchError(f"Could not reach {url}: {reason}", reason) from None
        except (ValueError, http.client.HTTPException) as exc:
            reason = str(exc) or type(exc).__name__
            raise FetchError(f"Could not fetch {url}: {reason}", reason) from None
        location = answer_headers.get("Location")
        if status in REDIRECTS and location:
            address = urllib.parse.urljoin(address, location.strip())
            target = urllib.parse.urlsplit(address)
            # A public page must not lead the fetch to a service on this machine or its network.
            if target.hostname and _is_local_host(target.hostname) and _is_public_host(start_host):
                raise FetchError(f"Refused a redirect from {url} to a local or private address ({address})",
                                 "refused a redirect to a local or private address")
            if status == 303 or (status in (301, 302) and method == "POST"):
                method, body = "GET", None
            continue
        if status >= 400:
            raise HttpStatusError(f"The server answered {status} {reason} for {url}", status)
        if len(data) > max_bytes:
            if not truncate:
                raise FetchError(f"The document at {url} is larger than {_size(max_bytes)}",
                                 f"larger than {_size(max_bytes)}")
            del data[max_bytes:]
        return Response(status, answer_headers, bytes(data), address)
    raise FetchError(f"Too many redirects fetching {url}", "too many redirects")


def _host_addresses(host):
    """The IP addresses the host name stands for (itself for an address); none when it does not resolve."""
    try:
        return [ipaddress.ip_address(host.strip("[]"))]
    except ValueError:
        pass
    try:
        found = socket.getaddrinfo(host, None, proto=socket.IPPROTO_TCP)
    except (OSError, UnicodeError):
        return []
    addresses = []
    for entry in found:
        try:
            addresses.append(ipaddress.ip_address(entry[4][0].split("%", 1)[0]))
        except ValueError:
            continue
    return addresses


def _is_local_address(address):
    if isinstance(address, ipaddress.IPv6Address) and address.ipv4_mapped:
        address = address.ipv4_mapped
    return address.is_loopback or address.is_private or address.is_link_local or address.is_unspecified


def _is_local_host(host):
    """Whether the host is, or resolves to, a loopback, private, link-local or unspecified address."""
    return host.lower().rstrip(".") == "localhost" or any(_is_local_address(a) for a in _host_addresses(host))


def _is_public_host(host):
    """Whether the host resolves, and only to addresses outside this machine and its networks."""
    addresses = _host_addresses(host)
    return bool(addresses) and not any(_is_local_address(a) for a in addresses)


def _size(count):
    return f"{count // (1024 * 1024)} MB" if count >= 1024 * 1024 else f"{count} bytes"


def _proxy_for(parts):
    """(host, port, authorisation header or None) of the environment's proxy for the address, or None."""
    proxy = urllib.request.getproxies().get(parts.scheme.lower())
    if not proxy or urllib.request.proxy_bypass(parts.hostname):
        return None
    proxy_parts = urllib.parse.urlsplit(proxy if "://" in proxy else "http://" + proxy)
    if not proxy_parts.hostname:
        return None
    credentials = None
    if proxy_parts.username is not None:
        pair = "%s:%s" % (urllib.parse.unquote(proxy_parts.username), urllib.parse.unquote(proxy_parts.password or ""))
        credentials = "Basic " + base64.b64encode(pair.encode("utf-8")).decode("ascii")
    return proxy_parts.hostname, proxy_parts.port or 8080, credentials


def _exchange(parts, method, body, headers, deadline, max_bytes):
    left = deadline - time.monotonic()
    if left <= 0:
        raise _TimedOut()
    https = parts.scheme.lower() == "https"
    host, port = parts.hostname, parts.port
    target = (parts.path or "/") + ("?" + parts.query if parts.query else "")
    headers = dict(headers)
    proxy = _proxy_for(parts)
    connect_host, connect_port = (proxy[0], proxy[1]) if proxy else (host, port)
    if https:
        connection = http.client.HTTPSConnection(connect_host, connect_port, timeout=left,
                                                 context=ssl.create_default_context())
        if proxy:
            connection.set_tunnel(host, port, {"Proxy-Authorization": proxy[2]} if proxy[2] else None)
    else:
        connection = http.client.HTTPConnection(connect_host, connect_port, timeout=left)
        if proxy:
            target = urllib.parse.urlunsplit(parts._replace(fragment=""))
            if proxy[2]:
                headers["Proxy-Authorization"] = proxy[2]

    expired = threading.Event()

    def cut_off():
        expired.set()
        sock = connection.sock
        if sock is not None:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    timer = threading.Timer(left, cut_off)
    timer.daemon = True
    timer.start()
    try:
        connection.request(method, target, body=body, headers=headers)
        response = connection.getresponse()
        data = bytearray()
        if not (response.status in REDIRECTS and response.getheader("Location")):
            while len(data) <= max_bytes:
                chunk = response.read(min(64 * 1024, max_bytes + 1 - len(data)))
                if not chunk:
                    break
                data += chunk
        if expired.is_set():
            raise _TimedOut()
        return response.status, response.reason, response.headers, data
    except (OSError, ValueError, http.client.HTTPException) as exc:
        if expired.is_set() or isinstance(exc, TimeoutError):
            raise _TimedOut() from None
        raise
    finally:
        timer.cancel()
        connection.close()
