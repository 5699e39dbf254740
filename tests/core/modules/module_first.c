/* A library for the module loader's tests that lacks the symbol
   "fixture_required". */

int fixture_answer(void)
{
	return 41;
}
