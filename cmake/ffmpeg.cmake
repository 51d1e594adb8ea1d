# FFmpeg as built by scripts/build_ffmpeg.sh: static libraries for the Windows
# target, linked in the order their dependencies need.
if(NOT FFMPEG_PREFIX OR NOT EXISTS ${FFMPEG_PREFIX}/lib/libavcodec.a)
  message(FATAL_ERROR "FFMPEG_PREFIX must name the output of scripts/build_ffmpeg.sh")
endif()
add_library(ffmpeg INTERFACE)
target_include_directories(ffmpeg SYSTEM INTERFACE ${FFMPEG_PREFIX}/include)
target_link_libraries(ffmpeg INTERFACE
  ${FFMPEG_PREFIX}/lib/libswscale.a
  ${FFMPEG_PREFIX}/lib/libavcodec.a
  ${FFMPEG_PREFIX}/lib/libavutil.a
  bcrypt
)

# The encoders' build (scripts/build_ffmpeg.sh encoders), for the compressor DLL
# alone.
set(FFMPEG_ENCODER_PREFIX "" CACHE PATH "FFmpeg's encoders built for the Windows target")
if(NOT FFMPEG_ENCODER_PREFIX OR NOT EXISTS ${FFMPEG_ENCODER_PREFIX}/lib/libavcodec.a)
  message(FATAL_ERROR "FFMPEG_ENCODER_PREFIX must name the output of scripts/build_ffmpeg.sh encoders")
endif()
add_library(ffmpeg_encoders INTERFACE)
target_include_directories(ffmpeg_encoders SYSTEM INTERFACE ${FFMPEG_ENCODER_PREFIX}/include)
target_link_libraries(ffmpeg_encoders INTERFACE
  ${FFMPEG_ENCODER_PREFIX}/lib/libswscale.a
  ${FFMPEG_ENCODER_PREFIX}/lib/libavcodec.a
  ${FFMPEG_ENCODER_PREFIX}/lib/libavutil.a
  bcrypt
)
