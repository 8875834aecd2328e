// The front-end's layers (LAYERS.md): each imports only those below it, no module takes part in a
// circle, and nothing but the entry imports the composition root. Tests and their helpers may
// assemble any layers; code that ships may not import them.
const TEST = '(\\.test\\.tsx?$|(^|/)testing(/|\\.ts$)|^test-support/)';
const FEATURES = '(chat|knowledge|extensions|missions)';

const below = (name, layer, above, allowed, label = `${layer}/`) => ({
  name,
  comment: `${label} imports only ${allowed}`,
  severity: 'error',
  from: { path: `^${layer}/`, pathNot: TEST },
  to: { path: `^(${above.join('|')})/` },
});

module.exports = {
  forbidden: [
    {
      name: 'no-circular',
      comment: 'a circle makes its modules one unit that no layer can own',
      severity: 'error',
      from: {},
      to: { circular: true },
    },
    below('bridge-imports-no-layer', 'bridge', ['data', 'ui', 'agent', FEATURES, 'app'], 'the host'),
    below('data-imports-bridge-only', 'data', ['ui', 'agent', FEATURES, 'app'], 'bridge/'),
    below('ui-imports-data-and-below', 'ui', ['agent', FEATURES, 'app'], 'data/ and bridge/'),
    below('agent-imports-ui-and-below', 'agent', [FEATURES, 'app'], 'ui/, data/ and bridge/'),
    below('features-import-agent-and-below', FEATURES, ['app'], 'agent/, ui/, data/ and bridge/', 'a feature'),
    {
      name: 'no-feature-imports-another',
      comment: "a feature gets another feature's service through a registry or prop that app/ fills",
      severity: 'error',
      from: { path: `^${FEATURES}/`, pathNot: TEST },
      to: { path: `^${FEATURES}/`, pathNot: '^$1/' },
    },
    {
      name: 'only-the-entry-imports-app',
      comment: 'app/ is the composition root: main.tsx (and tests) import it, nothing else',
      severity: 'error',
      from: { pathNot: `^(app/|main\\.tsx$)|${TEST}` },
      to: { path: '^app/' },
    },
    {
      name: 'shipped-code-imports-no-test-code',
      severity: 'error',
      from: { pathNot: TEST },
      to: { path: TEST },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^(node_modules|dist|public|\\.prof)/' },
    tsConfig: { fileName: 'tsconfig.json' },
    // Type-only imports count: a type from above ties a layer to it as much as a value does.
    tsPreCompilationDeps: true,
    enhancedResolveOptions: { exportsFields: ['exports'], conditionNames: ['import', 'require', 'node', 'default'] },
  },
};
