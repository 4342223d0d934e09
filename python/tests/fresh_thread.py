"""Runs work in a thread of its own: a thread's declarations reach every
stream it begins later, so each stream a test compares starts afresh."""

import threading


def in_fresh_thread(work):
    """The result of work(), run in a new thread; its exception is raised here."""
    outcome = {}

    def run():
        try:
            outcome["result"] = work()
        except BaseException as error:  # handed to the test's thread
            outcome["error"] = error

    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
    if "error" in outcome:
        raise outcome["error"]
    return outcome.get("result")
