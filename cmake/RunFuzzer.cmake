# Runs one libFuzzer target for a fixed number of inputs from a fresh working corpus
# (cmake -DFUZZER=… -DWORK=… -DRUNS=… -DSEEDS=<dirs> [-DOPTIONS=<flags>] -DARTIFACTS=… -P
# RunFuzzer.cmake).
# The working corpus starts empty at every run, so a result never depends on an earlier one.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK} ${ARTIFACTS})
execute_process(COMMAND ${FUZZER} -runs=${RUNS} -seed=1 -max_len=4096 ${OPTIONS}
    -artifact_prefix=${ARTIFACTS} ${WORK} ${SEEDS}
    RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed (${_result}); crashing inputs are under ${ARTIFACTS}")
endif()
