"""The Brevik Actuator catalogue: engineering parameters and the writers of every data file."""
