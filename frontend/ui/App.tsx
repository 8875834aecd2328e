// Stand-in root so the page builds; the real application root replaces this file.
export function App() {
  return <div />;
}

export default App;
