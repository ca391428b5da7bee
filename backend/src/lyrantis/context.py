"""What a method handler receives besides its parameters."""

import pathlib
import sys


class Context:
    """data_dir: the backend's data folder (DATA_DIR).
    progress(stage, percent, message): sends a "progress" notification.
    stream_text(text): sends a "stream_text" notification.
    log(message): writes one diagnostic line to standard error (never secrets)."""

    def __init__(self, data_dir, send_notification):
        self.data_dir = pathlib.Path(data_dir)
        self._send = send_notification

    def progress(self, stage, percent, message, request_id=None):
        params = {"stage": stage, "percent": float(percent), "message": message}
        if request_id is not None:
            params["id"] = request_id
        self._send("progress", params)

    def stream_text(self, text):
        self._send("stream_text", {"text": text})

    def log(self, message):
        sys.stderr.write(message + "\n")
        sys.stderr.flush()
