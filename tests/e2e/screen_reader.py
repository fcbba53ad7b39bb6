"""What a screen reader hears as the keyboard focus moves: for each object that takes the
focus, one line of JSON, the object's role and name followed by those of each object around
it up to its window, as AT-SPI gives them to any assistive program."""

import json
import sys

import pyatspi


def heard(event):
    if not event.detail1:
        return
    chain = []
    accessible = event.source
    while accessible is not None and accessible.getRole() != pyatspi.ROLE_APPLICATION:
        role = accessible.getRole().value_nick.replace("-", " ")
        # One name whatever the release: Debian 12's AT-SPI calls a button a "push button".
        chain.append(["button" if role == "push button" else role, accessible.name])
        accessible = accessible.parent
    print(json.dumps(chain), flush=True)


pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused")
print("listening", flush=True)
sys.stdout.flush()
pyatspi.Registry.start()
