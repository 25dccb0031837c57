# The lens mathematics, tested without a host.
