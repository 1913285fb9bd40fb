#!/usr/bin/env python3
"""Prints every record of a leveldb folder as JSON {key hex: value hex}, read with plyvel
(an implementation independent of the program's own database code)."""
import json
import sys

import plyvel

db = plyvel.DB(sys.argv[1], create_if_missing=False)
try:
    print(json.dumps({k.hex(): v.hex() for k, v in db}))
finally:
    db.close()
