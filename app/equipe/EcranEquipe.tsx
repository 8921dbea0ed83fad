// Team screen of the principal device. The shell hands it the sync card, which lives
// in its own feature folder.
import type { ReactNode } from 'react';

export function EcranEquipe({ synchro }: { synchro: ReactNode }) {
  return (
    <div className="e-ecran" style={{ display: 'flex', flexDirection: 'column', gap: 16, maxWidth: 980 }}>
      <section className="v-carte">
        <h2>Équipe & Wi-Fi local</h2>
        <p className="v-doux">
          Le travail en équipe sur le Wi-Fi de la boutique n'est pas encore disponible dans cette version. Vos données
          restent sur cet appareil ; la synchronisation par paquet ci-dessous fonctionne dès maintenant.
        </p>
      </section>
      {synchro}
    </div>
  );
}
