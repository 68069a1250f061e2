#!/usr/bin/env python3
# The diagnostics round trip of a quorc-lsp process through its pipes: a
# one-character change to an open 1 MB document until the diagnostics arrive.
#   bench/lsp_round_trip.py build-bench/quorc-lsp
import json, subprocess, sys, time
def fr(o):
    b=json.dumps(o).encode(); return b"Content-Length: %d\r\n\r\n"%len(b)+b
def read(p):
    h=b""
    while not h.endswith(b"\r\n\r\n"): h+=p.stdout.read(1)
    n=int(h.split(b":")[1]); return json.loads(p.stdout.read(n))
m="$MACRO M%d;\n  DEF_INT(I, K);\n  DEF_STR(S);\n  I := 3;\n  K := 0;\n  S := 'cursor ' + STR(I); { a comment }\n  WHILE NOT(AT_EOF) AND (K < I) DO EOL; ++ K; END;\n  TEXT(S);\n  KEY_IN(<ENTER><HOME>);\nEND_MACRO;\n"
t="";n=0
while len(t)<1<<20: t+=m%n; n+=1
p=subprocess.Popen([sys.argv[1]],stdin=subprocess.PIPE,stdout=subprocess.PIPE)
p.stdin.write(fr({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})); p.stdin.flush(); read(p)
p.stdin.write(fr({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///b/B.SRC","version":1,"text":t}}})); p.stdin.flush(); read(p)
line=t.count("\n")//2; times=[]
for v in range(2,42):
    ins=v%2==0
    c={"range":{"start":{"line":line,"character":0},"end":{"line":line,"character":0 if ins else 1}},"text":" " if ins else ""}
    s=time.perf_counter()
    p.stdin.write(fr({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///b/B.SRC","version":v},"contentChanges":[c]}})); p.stdin.flush()
    r=read(p); times.append((time.perf_counter()-s)*1000)
    assert r["method"]=="textDocument/publishDiagnostics"
times.sort(); print("median %.1f ms, min %.1f, max %.1f over %d"%(times[len(times)//2],times[0],times[-1],len(times)))
p.stdin.write(fr({"jsonrpc":"2.0","id":9,"method":"shutdown"})+fr({"jsonrpc":"2.0","method":"exit"})); p.stdin.close(); p.wait(); print("rc",p.returncode)
