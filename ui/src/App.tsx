export function App() {
  return <div className="kavri-app">KAVRI</div>;
}
