#!/usr/bin/python3
"""Prints a stored message as JSON, decoded the way a mail program decodes it."""
import base64
import email
import email.policy
import json
import sys

message = email.message_from_bytes(open(sys.argv[1], "rb").read(), policy=email.policy.default)
print(json.dumps({
    "subject": str(message["Subject"]),
    "from": str(message["From"]),
    "to": str(message["To"]),
    "date": str(message["Date"]),
    "messageId": str(message["Message-ID"]),
    "body": message.get_body(("plain",)).get_content(),
    "attachments": [{"name": part.get_filename(), "type": part.get_content_type(),
                     "base64": base64.b64encode(part.get_content()).decode()}
                    for part in message.iter_attachments()],
}))
