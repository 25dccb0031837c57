# Cases: add_hostile_case(...) rows, one per reproducer.
add_hostile_case(usage EXIT 2 MESSAGE "usage" ARGS frobnicate)
