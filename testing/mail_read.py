#!/usr/bin/python3
"""Reads a received message as a mail reader would (Python's email package,
its modern policy) and prints what it found as JSON: the decoded subject,
sender and recipients, the plain-text body, every attachment's file name,
media type and bytes (base64), and every defect the parser noted."""
import base64
import email
import email.policy
import json
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        msg = email.message_from_bytes(f.read(), policy=email.policy.default)
    defects = [type(d).__name__ for d in msg.defects]
    for part in msg.walk():
        defects += [type(d).__name__ for d in part.defects]
    body = msg.get_body(preferencelist=("plain",))
    out = {
        "subject": str(msg["subject"]),
        "from": str(msg["from"]),
        "to": [a.addr_spec for a in msg["to"].addresses],
        "date": str(msg["date"]),
        "content_type": msg.get_content_type(),
        "body": body.get_content() if body is not None else None,
        "body_charset": body.get_content_charset() if body is not None else None,
        "attachments": [
            {
                "filename": part.get_filename(),
                "content_type": part.get_content_type(),
                "bytes": base64.b64encode(part.get_payload(decode=True)).decode(),
            }
            for part in msg.iter_attachments()
        ],
        "defects": defects,
        "longest_line": max(len(line) for line in open(sys.argv[1], "rb").read().split(b"\r\n")),
    }
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
