// Carries the program's resources (icon, manifest, version) for the resource tests.
int main()
{
    return 0;
}
