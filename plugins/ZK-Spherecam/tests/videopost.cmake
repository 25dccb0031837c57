# The video-post bridge's records and defaults, against a host table of the test's own.
