# The room check's fixture: no exception.
