// Audit journal screen. Being built; the shell already routes here.
export function EcranJournal() {
  return (
    <section aria-label="Journal d'audit">
      <h2>Journal d'audit</h2>
      <p>Cet écran est en cours de construction.</p>
    </section>
  );
}
