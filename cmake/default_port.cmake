# Writes the default print-service port file once; an edited file is kept.
if(NOT EXISTS ${PORT_FILE})
  file(WRITE ${PORT_FILE} "19999")
endif()
