/* A library for the module loader's tests with every symbol the tests
   require. */

int fixture_answer(void)
{
	return 42;
}

int fixture_required(void)
{
	return 7;
}
