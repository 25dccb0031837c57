# hldhost dump under record files spoilt by hand: every count and length is checked against what is left of the
# file, nesting is bounded, and each refusal names the fault and the byte where it lies.
set(RECORD_FILES ${CMAKE_CURRENT_SOURCE_DIR}/recordfiles)

add_hostile_case(dump_not_records EXIT 1 MESSAGE "hldhost: .*not_records.hld: not a record file\n"
  ARGS dump ${RECORD_FILES}/not_records.hld)
add_hostile_case(dump_missing EXIT 1 MESSAGE "hldhost: .*absent.hld: cannot read .*absent.hld: No such file or directory\n"
  ARGS dump ${RECORD_FILES}/absent.hld)
# A chunk that claims 1000 bytes of a file that has 5 left.
add_hostile_case(dump_cut_chunk EXIT 1 MESSAGE "hldhost: .*cut_chunk.hld: a chunk that does not fit at byte 17\n"
  ARGS dump ${RECORD_FILES}/cut_chunk.hld)
# A container of 4294967295 entries in 16 bytes: refused before any entry is read.
add_hostile_case(dump_huge_count EXIT 1
  MESSAGE "hldhost: .*huge_count.hld: a container whose entries do not fit at byte 21\n"
  ARGS dump ${RECORD_FILES}/huge_count.hld)
add_hostile_case(dump_huge_text EXIT 1 MESSAGE "hldhost: .*huge_text.hld: a text longer than what is left at byte 17\n"
  ARGS dump ${RECORD_FILES}/huge_text.hld)
# 100 containers, each inside the one before.
add_hostile_case(dump_deep EXIT 1 MESSAGE "hldhost: .*deep.hld: containers nested too deep at byte 845\n"
  ARGS dump ${RECORD_FILES}/deep.hld)
add_hostile_case(dump_bad_bool EXIT 1 MESSAGE "hldhost: .*bad_bool.hld: a cut or wrong Boolean at byte 14\n"
  ARGS dump ${RECORD_FILES}/bad_bool.hld)
add_hostile_case(dump_unknown_kind EXIT 1 MESSAGE "hldhost: .*unknown_kind.hld: an unknown record kind 99 at byte 18\n"
  ARGS dump ${RECORD_FILES}/unknown_kind.hld)
add_hostile_case(dump_usage EXIT 2 MESSAGE "usage: .*hldhost dump FILE"
  ARGS dump ${RECORD_FILES}/saved.hld ${RECORD_FILES}/saved.hld)
