# The article texts as json.dumps writes them (sorted keys, compact, not ASCII-escaped):
# one array of one article per history entry, then one array of all three.
import json
import sys

text = "line1\nline2\ttab \"q\" \\ / end"
full = {"update_time": 1700000000123, "channel_name": "频道 😀"}
arts = [
    dict(article_id="a1", title="Héllo \"q\" 好 😀", allow_forwarding=True, **full),
    dict(article_id="a2", title="T2", update_time=0, channel_name=""),
    dict(article_id="a3", title="T3", allow_forwarding=False, **full),
]
for a in arts:
    a.update(channel_inner_id="c1", digest=text, title_img_key="k/1")


def dump(value):
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


out = [dump([a]) for a in arts] + [dump(arts)]
sys.stdout.buffer.write("\n".join(out).encode("utf-8"))
