#!/usr/bin/env python3
"""Parses a mail message with Python's email package and prints what the tests compare.

Usage: parse_mail.py MESSAGE_FILE
Prints lines "key<TAB>value": subject, to, cc, from, dnt (Disposition-Notification-To),
content-type, note (the text part, with line ends as \\n), and per attachment
"attachment<TAB>file name<TAB>hex of the bytes". Header values are decoded.
"""
import email
import email.policy
import sys

with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)
out = []
for key in ("subject", "to", "cc", "from"):
    value = msg.get(key)
    out.append((key, "" if value is None else str(value)))
dnt = msg.get("Disposition-Notification-To")
out.append(("dnt", "" if dnt is None else str(dnt)))
out.append(("content-type", msg.get_content_type()))
for part in msg.iter_parts():
    if part.get_content_disposition() == "attachment":
        out.append(("attachment", part.get_filename() + "\t" + part.get_payload(decode=True).hex()))
    elif part.get_content_type() == "text/plain":
        out.append(("note", part.get_content().replace("\r\n", "\n").replace("\n", "\\n")))
for key, value in out:
    print(key + "\t" + value)
