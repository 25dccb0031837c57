# Cases: add_hostile_case(...) rows, one per reproducer.
