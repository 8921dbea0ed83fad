// Join screen of a team device. The connection itself is not part of this version:
// the screen says so and lets the user go back to this device's own setup.
import { retirerLocal } from '../commun/stockage';
import { Bouton } from '../commun/ui/Bouton';
import { Icone } from '../commun/ui/Icone';
import { CLE_MODE_SECONDAIRE } from './useSession';

export function EcranRejoindre({ onQuitter }: { onQuitter: () => void }) {
  return (
    <main className="v-centre">
      <section className="v-carte v-carte--etroite v-avenir" aria-label="Rejoindre mon équipe">
        <Icone nom="equipe" taille={40} />
        <h2>Rejoindre mon équipe</h2>
        <p className="v-doux">
          La connexion à l'appareil maître par le Wi-Fi local n'est pas encore disponible dans cette version.
        </p>
        <Bouton
          variante="primaire"
          icone="chevron-gauche"
          pleineLargeur
          onClick={() => {
            retirerLocal(CLE_MODE_SECONDAIRE);
            onQuitter();
          }}
        >
          Revenir à cet appareil
        </Bouton>
      </section>
    </main>
  );
}
